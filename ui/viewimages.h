// The images of the two views (XPM rows); see viewimages.cpp.
#pragma once

namespace view_images
{

// Four 16-pixel images: enabled closed, enabled open, disabled closed, disabled open.
extern const char* const kTreeImages[];
// Thirteen 16-pixel images, image n for the display class n of a record.
extern const char* const kFileImages[];

} // namespace view_images
