#pragma once
// The app's fixed addresses. Defaults point at the local demo server; a sabora.conf file
// ("Name = value" lines) overrides them, then "--set Name=value" options, the later winning.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {

class Settings {
public:
    static constexpr std::string_view kServerBaseAddress = "ServerBaseAddress";
    static constexpr std::string_view kProbeAddress = "ProbeAddress";
    static constexpr std::string_view kScheduleImageAddress = "ScheduleImageAddress";
    static constexpr std::string_view kGroupPageAddress = "GroupPageAddress";
    static constexpr std::string_view kSmsRecipient = "SmsRecipient";

    Settings(); // the defaults

    const std::string& ServerBaseAddress() const { return get(kServerBaseAddress); }
    const std::string& ProbeAddress() const { return get(kProbeAddress); }
    const std::string& ScheduleImageAddress() const { return get(kScheduleImageAddress); }
    const std::string& GroupPageAddress() const { return get(kGroupPageAddress); }
    const std::string& SmsRecipient() const { return get(kSmsRecipient); }

    // Sets one value after checking its name and form; an error text when either is wrong.
    std::optional<std::string> set(std::string_view name, std::string_view value);
    // "Name=value", as given on the command line.
    std::optional<std::string> setAssignment(std::string_view assignment);
    // "Name = value" lines; blank lines and lines starting with "#" are skipped.
    std::optional<std::string> readConf(std::string_view text, std::string_view origin);

    static std::vector<std::string_view> names();

private:
    const std::string& get(std::string_view name) const;
    std::map<std::string, std::string, std::less<>> m_values;
};

// An http or https address with a host, and no blanks or control characters.
bool isWebAddress(std::string_view value);

} // namespace sabora
