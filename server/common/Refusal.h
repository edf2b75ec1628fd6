#pragma once
// A request the server turns down with an HTTP status and a short text: everything the app
// has no negative word for. Thrown by endpoints, answered by the router.
#include <stdexcept>
#include <string>

namespace sabora::server {

struct Refusal : std::runtime_error {
    int status;
    Refusal(int code, const std::string& text) : std::runtime_error(text), status(code) {}
};

inline Refusal badRequest(const std::string& text) {
    return {400, text};
}
inline Refusal notSignedIn() {
    return {401, "Not signed in."};
}
inline Refusal forbidden(const std::string& text = "Not allowed.") {
    return {403, text};
}
inline Refusal notFound(const std::string& text) {
    return {404, text};
}

} // namespace sabora::server
