// The three functions the host calls. Until the start-up sequence lands they only mark the
// module's entry points; they do nothing else.

#define KEVRA_EXPORT extern "C" __attribute__((visibility("default")))

KEVRA_EXPORT void DBSync(void*, void*, void*) {}
KEVRA_EXPORT void Ex_F_MDFe(void*, unsigned char) {}
KEVRA_EXPORT void LibExit() {}
