// placeholder so the library is never empty
namespace quarn_scheduler_unit {}
