#include "app/startup_settings.h"

#include "store/settings_store.h"

bool LoginSucceededBefore() { return ReadLoginSuccessRecord() != 0; }

void WriteFirstRunDefaults() {
  WritePasswordSetting(1);
  WriteSoundSetting(1);
  WriteEmoticonsSetting(1);
}

CString StartupGatewayHost() { return ReadBuiltInServer(); }

CString StartupGatewayPort() { return ReadBuiltInPort(); }
