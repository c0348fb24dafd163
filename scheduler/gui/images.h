// The scheduler's images as XPM rows (images.cpp).
#pragma once

namespace quarnplan_images
{
extern const char* const kAppIcon[];       // 32 x 32
extern const char* const kSuspendedIcon[]; // 32 x 32
extern const char* const kItemImages[];    // two 16 x 16 images: an enabled item, a disabled one
extern const char* const kActivateIcon[];  // tool-bar buttons, 16 x 16
extern const char* const kAddIcon[];
extern const char* const kEditIcon[];
extern const char* const kDeleteIcon[];
extern const char* const kRunIcon[];
} // namespace quarnplan_images
