#pragma once

namespace terravol {

enum class InstanceClaim {
    Claimed,
    HeldByAnotherCopy,
    // No place to keep the claim (no runtime folder, a folder that takes no file, a full disk): whether another
    // copy runs cannot be told, and the program runs as if none did.
    CannotTell,
};

// One running copy per user: the first claim holds until released or until the process ends; a claim
// while another running copy holds it fails.
InstanceClaim claimSingleInstance();
void releaseSingleInstance();

} // namespace terravol
