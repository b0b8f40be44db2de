#pragma once

#include <QImage>

#include <filesystem>

namespace velquo::tools {

// Lays out the five stored pictures, decoded the way the game decodes them, and the icon, at
// the sizes the game shows them, on the game's own backgrounds, for a person to look at.
QImage drawContactSheet(const std::filesystem::path& assets);

}  // namespace velquo::tools
