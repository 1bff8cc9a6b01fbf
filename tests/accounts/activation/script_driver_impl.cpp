// The login tests' script driver, built into this program as it stands.
#include "accounts/login/script_driver.cpp"
