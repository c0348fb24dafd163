// Bitmap 150: the About box's picture as a device-independent bitmap (ui/dib.h), 420 by 236
// pixels with 8 bits per pixel and a 256-colour table; made on first use and kept.
#pragma once

#include <vector>

#include "platform/types.h"

const std::vector<BYTE>& AboutBitmap();
