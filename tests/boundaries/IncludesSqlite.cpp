// Game code opening the settings database behind PlayerPrefs: must not build.
#include <sqlite3.h>
