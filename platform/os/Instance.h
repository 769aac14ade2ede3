// One running copy of the program per desktop session.
#pragma once

namespace os {

// True when no other process has claimed name in this desktop session: this process
// then holds the claim until it ends, however it ends. False when another holds it;
// that process's windows have then been brought to the front. Without a desktop to
// ask, true: the program then says itself what is missing.
bool ClaimInstance(const char* name);

} // namespace os
