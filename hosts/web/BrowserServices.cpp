#include "hosts/web/BrowserServices.h"

#include <cctype>

#include "hosts/common/OpenableAddress.h"
#include "hosts/web/Page.h"

namespace sabora::web {

Date BrowserCalendar::today() const {
    const int ymd = page::todayYmd();
    return {ymd % 100, ymd / 100 % 100, ymd / 10000};
}

std::string BrowserCalendar::shortDate(const Date& date) const {
    return page::shortDate(date.year, date.month, date.day);
}

bool BrowserOpener::open(const std::string& address) {
    if (!openableAddress(address)) {
        m_log.write(refusedAddressLine(address));
        return false;
    }
    // Web pages in a new tab; the dialler, messages, mail and maps through the page's location.
    const bool web = std::tolower(static_cast<unsigned char>(address[0])) == 'h';
    page::openAddress(address, web);
    return true;
}

void ConsoleLog::write(std::string_view line) {
    page::consoleLog(std::string(line));
}

} // namespace sabora::web
