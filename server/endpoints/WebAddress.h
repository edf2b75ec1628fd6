#pragma once
// Addresses that staff publish for students to open: a link list's entries, an answer key, the
// schedule. They are typed on a phone, often without their "https://", and they go out in
// replies whose separators they may hold, or as the Location of a redirect.
#include <optional>
#include <string>
#include <string_view>

namespace sabora::server {

// The address as it is to be opened: one that names a host with no scheme before it
// ("www.school.example/ch4") gets "https://", which a browser would have put there; anything
// else (a scheme of its own, a street address) comes back as it is.
std::string withWebScheme(std::string_view address);

// Appends an address to a reply whose separators are `separators`. A web address is opened,
// not read: a separator in its path, query or fragment goes as its percent-encoding, which
// leads where the character does ("youtube.com/%40channel"), where a look-alike would lead
// nowhere. Its host and any text that is no web address keep the look-alikes, since there an
// escape would change what the text says.
void appendAddress(std::string& out, std::string_view address, std::string_view separators);

// The Location of a redirect to a published address (withWebScheme's): a web address with a
// host, no blank or control character, and any byte outside ASCII percent-encoded, so that no
// stored text can become another header or another kind of address; nothing for any other.
std::optional<std::string> redirectTarget(std::string_view published);

} // namespace sabora::server
