/* The module is linked from the host folder's static library as a whole; this unit gives the
   shared-library target a source of its own and runs the start-up block when the host loads
   the module (and only then: test programs link the host folder's library directly). */

void kevra_module_startup(void);

__attribute__((constructor)) static void kevra_module_load(void) {
    kevra_module_startup();
}
