// Numbers of the dialog program's templates, bitmaps and icons.
#pragma once

namespace resource {
// dialog templates
inline constexpr int mainwindow = 102;
inline constexpr int progresswindow = 129;
inline constexpr int passphraseprompt = 136;
inline constexpr int infowindow = 137;
inline constexpr int aboutbox = 161;
inline constexpr int overwriteprompt = 173;
// menus
inline constexpr int entrymenu = 140;
// bitmaps
inline constexpr int banner = 169;
inline constexpr int aboutbanner = 172;
// icons
inline constexpr int programicon = 130;
inline constexpr int archivefileicon = 131;  // an archive as the desktop shows its files
inline constexpr int createicon = 163;
inline constexpr int extracticon = 164;
inline constexpr int viewicon = 165;
inline constexpr int helpicon = 166;
inline constexpr int abouticon = 167;
inline constexpr int saveexiticon = 168;
}  // namespace resource
