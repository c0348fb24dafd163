// The main program's images (XPM rows); see images.cpp.
#pragma once

namespace quarn_images
{

// Each array is declared without a size, so sizeof does not work on it here; the row count follows
// from the XPM header in its first string. The extern gives these const arrays external linkage.
extern const char* const kWizard[];
extern const char* const kNew[];
extern const char* const kOpen[];
extern const char* const kSave[];
extern const char* const kProperties[];
extern const char* const kNewAddress[];
extern const char* const kFolder[];
extern const char* const kStart[];
extern const char* const kPause[];
extern const char* const kStop[];
extern const char* const kAbort[];
extern const char* const kListView[];
extern const char* const kDetailView[];
extern const char* const kShowNew[];
extern const char* const kThreadImages[];
extern const char* const kAppIcon[];
extern const char* const kInfoIcon[];

} // namespace quarn_images
