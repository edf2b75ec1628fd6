#pragma once
// The user's files for the headless driver: a saved file is kept for the script to read
// (`saved`), and a pick waits until the script names the file the user chose (`pick PATH`),
// which is then read from disk as a browser reads the file its picker was given.
#include <cstddef>
#include <string>
#include <vector>

#include "app/platform/Files.h"

namespace sabora {

struct SavedFile {
    std::string name;
    std::string mediaType;
    std::string text;
};

class ScriptedFiles final : public UserFiles {
public:
    bool available() const override { return true; }
    bool save(const std::string& fileName, const std::string& mediaType,
              const std::string& text) override;
    void pick(const std::string& accept, std::size_t maxBytes) override;
    PickedFile taken() override;

    // The files saved since the last call, in order.
    std::vector<SavedFile> takeSaved();
    bool picking() const { return m_picked.state == PickedFile::State::Waiting; }
    // The user's choice for the waiting pick: the file at path, or (empty path) none. An answer
    // line's reason when no pick waits; empty otherwise.
    std::string choose(const std::string& path);

private:
    std::vector<SavedFile> m_saved;
    PickedFile m_picked;
    std::size_t m_maxBytes = 0;
};

} // namespace sabora
