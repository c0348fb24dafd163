// placeholder so the library is never empty
namespace quarn_platform_unit {}
