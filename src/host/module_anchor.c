/* The module is linked from the host folder's static library as a whole; this unit only
   gives the shared-library target a source of its own. */
