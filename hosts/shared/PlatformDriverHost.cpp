/*
 * Lets the network progress before a frame and records what the app draws after it, for the driver
 * to report.
 */
#include "hosts/shared/PlatformDriverHost.h"

namespace sabora {
namespace {

class RecordingPass final : public DrawPass {
public:
    RecordingPass(std::vector<DrawnPicture>& pictures, std::vector<Shape>& shapes)
        : m_pictures(pictures), m_shapes(shapes) {
        // Cleared as each pass starts, so the lists describe the last pass alone, even one that
        // drew nothing.
        m_pictures.clear();
        m_shapes.clear();
    }
    void drawPicture(const Picture& picture, const Rect& where) override {
        // Keeps only the size and place, not the picture.
        m_pictures.push_back({where, picture.width, picture.height});
    }
    void fill(const FilledRect& rect) override { m_shapes.emplace_back(rect); }
    void line(const Line& line) override { m_shapes.emplace_back(line); }
    void text(const TextAt& text) override { m_shapes.emplace_back(text); }

private:
    std::vector<DrawnPicture>& m_pictures;
    std::vector<Shape>& m_shapes;
};

} // namespace

void PlatformDriverHost::giveNetworkTime() {
    // With nothing in flight there is no wait, so idle frames cost no network time.
    if (m_platform.http.inFlight() > 0)
        m_platform.http.waitForActivity(kNetworkMilliseconds);
}

void PlatformDriverHost::recordDrawing() {
    RecordingPass pass(m_drawn, m_shapes);
    m_app.draw(pass);
}

} // namespace sabora
