#pragma once
// The body of a reply as the transport writes it: text of its own, or one immutable copy
// shared by every reply that sends it (a large fixed reply, so that many clients being sent it
// at once do not each hold a copy). It has the shape the HTTP serializer takes a body in.
#include <boost/asio/buffer.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace sabora::server {

struct ReplyBody {
    struct value_type {
        std::string owned;
        std::shared_ptr<const std::string> shared; // sent in place of owned when set
        std::string_view view() const { return shared ? std::string_view(*shared) : owned; }
    };

    static std::uint64_t size(const value_type& body) { return body.view().size(); }

    // Hands the serializer the whole body as one buffer, without a copy.
    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;
        template <typename Header>
        writer(const Header&, const value_type& body) : m_body(body.view()) {}
        void init(boost::system::error_code& ec) { ec = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& ec) {
            ec = {};
            return std::pair{const_buffers_type(m_body.data(), m_body.size()), false};
        }

    private:
        std::string_view m_body;
    };
};

} // namespace sabora::server
