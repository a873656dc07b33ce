// The game library.
namespace Quorvane { const char* GameName() { return "Quorvane"; } }
