// The product's name and the maker's address as the run's texts use them.
#include "project/runstrings.h"

const char QUARN_PRODUCT_NAME[] = "Tarnwick Quarn";
const char QUARN_SUPPORT_ADDRESS[] = "support@corvantis.example";
