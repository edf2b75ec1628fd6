/*
 * Plays the user's part in saving and picking files. pick() starts the wait, choose() settles it
 * with a result, and taken() hands that result over once; saved files collect separately until
 * takeSaved().
 */
#include "hosts/common/ScriptedFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace sabora {

bool ScriptedFiles::save(const std::string& fileName, const std::string& mediaType,
                         const std::string& text) {
    m_saved.push_back({fileName, mediaType, text});
    return true;
}

void ScriptedFiles::pick(const std::string&, std::size_t maxBytes) {
    m_picked = {PickedFile::State::Waiting, {}, {}};
    m_maxBytes = maxBytes;
}

PickedFile ScriptedFiles::taken() {
    // A waiting pick is reported but not cleared, so the caller can poll until choose() answers.
    if (m_picked.state == PickedFile::State::Waiting)
        return m_picked;
    PickedFile out = std::move(m_picked);
    // Moving leaves the old state value behind, so without this reset the same result would be
    // delivered again.
    m_picked = {};
    return out;
}

std::vector<SavedFile> ScriptedFiles::takeSaved() {
    return std::exchange(m_saved, {});
}

std::string ScriptedFiles::choose(const std::string& path) {
    if (!picking())
        return "no file was asked for";
    if (path.empty()) {
        m_picked = {PickedFile::State::Cancelled, {}, {}};
        return {};
    }
    const std::filesystem::path file(path);
    // With an error code, a missing file becomes a Failed pick instead of an exception.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        m_picked = {PickedFile::State::Failed, file.filename().string(), {}};
        return {};
    }
    // Checked before reading, so an oversized file is never loaded; exactly m_maxBytes is still
    // accepted.
    if (size > m_maxBytes) {
        m_picked = {PickedFile::State::TooLarge, file.filename().string(), {}};
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_picked = {in.bad() ? PickedFile::State::Failed : PickedFile::State::Done,
                file.filename().string(), std::move(text)};
    return {};
}

} // namespace sabora
