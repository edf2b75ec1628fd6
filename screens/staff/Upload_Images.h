#pragma once
// Fetches the server's picture and draws it in a fixed rectangle; also offers an SMS shortcut
// to a fixed recipient with a fixed test message.
#include <memory>
#include <string>

#include "app/Controller.h"
#include "app/Widgets.h"
#include "app/platform/Pictures.h"

namespace sabora {

class Upload_Images : public Controller {
public:
    using Controller::Controller;

    std::unique_ptr<Picture> texture; // not set until the first fetch has completed
    Panel* LoadingScreen{};

    static constexpr Rect kArea{200, 20, 600, 440};
    static constexpr const char* kTestMessage = "This is a test message from Sabora.";

    void drawImage();
    void RedirectMe();
    void draw(DrawPass& pass) override;

    Task getImage();
    // Where the picture goes: a square as large as fits, centred in the area.
    static Rect pictureRect();
    std::string smsAddress();

private:
    std::uint64_t m_pictures{0};
};

} // namespace sabora
