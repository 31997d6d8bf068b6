/* DllRegistravel.c - a library exporting DllRegisterServer, as a COM server does. */
int DllRegisterServer(void) { return 0; }
