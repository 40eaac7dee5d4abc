/* Keeps libv_vexa non-empty while its parts are assembled. */
int vexa_plugin_placeholder(void) { return 0; }
