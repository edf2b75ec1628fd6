#include "screens/staff/Upload_Images.h"

#include <algorithm>

#include "app/Backend.h"
#include "app/Settings.h"
#include "app/platform/PercentEncoding.h"
#include "app/platform/Platform.h"

namespace sabora {

void Upload_Images::drawImage() {
    run(getImage());
}

Task Upload_Images::getImage() {
    Reply reply = co_await backend().uncheckedGet(wire::endpoint::index, LoadingScreen);
    // A failed fetch brought no picture: the one on view stays.
    if (reply.lost()) {
        platform().log.write(reply.error);
        co_return;
    }
    auto bytes = platform().pictures.decodeBase64(reply.text);
    if (!bytes) {
        platform().log.write("Picture reply is not Base64; the earlier picture stays");
        co_return;
    }
    // The 1 x 1 picture replaces the old one before decoding, so an unreadable file still
    // shows that a reply came.
    texture = std::make_unique<Picture>();
    if (!platform().pictures.decodeImage(*bytes, *texture))
        platform().log.write("Picture reply holds no PNG or JPEG picture");
    texture->generation = ++m_pictures;
}

Rect Upload_Images::pictureRect() {
    const float side = std::min(kArea.w, kArea.h);
    return {kArea.x + (kArea.w - side) / 2, kArea.y + (kArea.h - side) / 2, side, side};
}

void Upload_Images::draw(DrawPass& pass) {
    if (texture)
        pass.drawPicture(*texture, pictureRect());
}

std::string Upload_Images::smsAddress() {
    return "sms:" + settings().SmsRecipient() + "?&body=" + percentEncode(kTestMessage);
}

void Upload_Images::RedirectMe() {
    openAddress(smsAddress());
}

} // namespace sabora
