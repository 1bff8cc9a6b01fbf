#pragma once

// The client's version as the service knows it.
namespace app_version {

// "3.05": sent in the page headers ("zintu:", "ver:").
const char16_t* VersionText();

}  // namespace app_version
