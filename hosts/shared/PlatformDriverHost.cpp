#include "hosts/shared/PlatformDriverHost.h"

namespace sabora {
namespace {

class RecordingPass final : public DrawPass {
public:
    explicit RecordingPass(std::vector<DrawnPicture>& into) : m_into(into) { m_into.clear(); }
    void drawPicture(const Picture& picture, const Rect& where) override {
        m_into.push_back({where, picture.width, picture.height});
    }

private:
    std::vector<DrawnPicture>& m_into;
};

} // namespace

void PlatformDriverHost::giveNetworkTime() {
    if (m_platform.http.inFlight() > 0)
        m_platform.http.waitForActivity(kNetworkMilliseconds);
}

void PlatformDriverHost::recordDrawing() {
    RecordingPass pass(m_drawn);
    m_app.draw(pass);
}

} // namespace sabora
