#include "hosts/web/WebHost.h"

#include <iterator>
#include <utility>

#include "app/Input.h"

namespace sabora::web {
namespace {

// Pictures only: a chart reaches the page through the mirror, which gives it a canvas of its own.
class CollectingPass final : public DrawPass {
public:
    void drawPicture(const Picture& picture, const Rect& where) override {
        drawn.emplace_back(&picture, where);
    }
    std::vector<std::pair<const Picture*, Rect>> drawn;
};

} // namespace

void WebHost::type(std::uint32_t generation, int id, std::string text) {
    m_input.push_back({false, [this, generation, id, text = std::move(text)] {
                           if (input::type(m_mirror.widget(generation, id), text) ==
                               input::Outcome::Taken)
                               m_mirror.typed(generation, id, text);
                       }});
}

void WebHost::select(std::uint32_t generation, int id, int index) {
    m_input.push_back({false, [this, generation, id, index] {
                           input::select(m_mirror.widget(generation, id), index);
                       }});
}

void WebHost::click(std::uint32_t generation, int id) {
    m_input.push_back(
        {true, [this, generation, id] { input::tap(m_mirror.widget(generation, id)); }});
}

void WebHost::frame(double seconds) {
    // A handler may open another screen; the rest of the input then names widgets of the
    // old tree, which the generation check drops once the mirror has moved on.
    auto input = std::exchange(m_input, {});
    bool typed = false;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i].tap && typed) {
            m_input.assign(std::make_move_iterator(input.begin() + static_cast<long>(i)),
                           std::make_move_iterator(input.end()));
            break;
        }
        typed = typed || !input[i].tap;
        input[i].apply();
    }
    m_app.frame(seconds);
    m_mirror.update(m_app.screen());
    draw();
}

void WebHost::draw() {
    CollectingPass pass;
    m_app.draw(pass);
    m_mirror.pictures(pass.drawn);
}

} // namespace sabora::web
