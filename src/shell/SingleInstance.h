#pragma once

namespace terravol {

// One running copy per user: the first claim holds until released or until the process ends; a claim
// while another running copy holds it fails.
bool claimSingleInstance();
void releaseSingleInstance();

} // namespace terravol
