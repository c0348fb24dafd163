// placeholder so the library is never empty
namespace quarn_core_unit {}
