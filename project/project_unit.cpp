// placeholder so the library is never empty
namespace quarn_project_unit {}
