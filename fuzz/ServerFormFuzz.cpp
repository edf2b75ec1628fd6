// The server's reading of a request: the form body, its fields as the endpoints take them,
// the cookie header, the app's integers, user names and typed linking codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "server/accounts/Codes.h"
#include "server/common/Form.h"
#include "server/common/UserNames.h"
#include "wire/PasswordRules.h"
#include "wire/Separators.h"
#include "wire/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sabora;
    using namespace sabora::server;
    FuzzedDataProvider in(data, size);
    const std::string name = in.ConsumeRandomLengthString(16);
    const std::string body = in.ConsumeRemainingBytesAsString();
    try {
        const Form form = Form::parse(body);
        for (const auto& [field, value] : form.fields()) {
            (void)form.find(field);
            (void)parseInt32(value);
            (void)clean(value, "%$@");
            (void)userNameKey(value);
            (void)userNameProblem(value);
            (void)linkingCodeHash(value);
            (void)characterCount(value);
            (void)passwordAcceptable(value);
        }
        (void)form.find(name);
        try {
            (void)form.text(name, 100);
        } catch (const std::exception&) {
        }
        try {
            (void)form.integer(name);
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
        // A refusal of a malformed body is the answer; only a crash is a finding.
    }
    return 0;
}
