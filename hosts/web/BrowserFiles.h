#pragma once
// The user's files in the browser: a saved text is a download (a Blob under the file's name),
// and a pick is the page's file input, whose chosen file the page reads as UTF-8 text (page.js,
// SaboraFiles); this side reads the pick's outcome from the page once a frame.
#include "app/platform/Files.h"

namespace sabora::web {

class BrowserFiles final : public UserFiles {
public:
    bool available() const override { return true; }
    bool save(const std::string& fileName, const std::string& mediaType,
              const std::string& text) override;
    void pick(const std::string& accept, std::size_t maxBytes) override;
    PickedFile taken() override;
};

} // namespace sabora::web
