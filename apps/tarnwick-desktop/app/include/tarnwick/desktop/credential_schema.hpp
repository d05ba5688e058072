#pragma once

#include <libsecret/secret.h>

namespace tarnwick::desktop {

// The schema of the app's items in the Secret Service: named by the app identifier, with the
// target and user attributes of credential_store.hpp.
const SecretSchema& account_secret_schema();

}  // namespace tarnwick::desktop
