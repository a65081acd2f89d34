// A running program's claim on a file it has open for editing, so that
// another program (another instance of this one) opening the same file can
// say that it is open elsewhere.
//
// The claim is a lock file beside the file, ".<name>.zendral-lock", holding
// the claiming process's id, on which the claimer holds an advisory lock
// (flock) for as long as it keeps the file open. The system drops that lock
// when the process ends however it ends, so a lock file that a crashed
// program left claims nothing: the next program takes it over. A claim that
// goes deletes its lock file. Where no lock file can be made (a folder that
// may not be written, a file system without locks) nothing is claimed and
// nothing is said: the claim only informs, it never keeps a file from being
// opened.
//
//   zendral_base::disk::Claim claim = zendral_base::disk::claim("/plans/plan.dxf");
//   if (claim.holder) echo("open in process " + std::to_string(*claim.holder));
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zendral_base::disk {

// A lock held on a lock file: let go (and the lock file deleted) when the
// last copy of the pointer to it goes.
class ClaimLock {
  public:
    // Takes over the descriptor `fd` of the locked lock file of `file`.
    ClaimLock(int fd, std::string file);
    ~ClaimLock();
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

    // The file claimed (not the lock file).
    const std::string& file() const { return file_; }

  private:
    int fd_;
    std::string file_;
};

struct Claim {
    // This process's lock, when it has the file to itself.
    std::shared_ptr<const ClaimLock> lock;
    // The process that holds the file instead: its id (0 when it has not
    // written it yet).
    std::optional<long> holder;
};

// The name of the lock file of `file` (a path), beside it.
std::string claim_path(const std::string& file);

// Claims `file` for this process. Gives this process's lock, or the process
// that holds the file, or neither when the file cannot be claimed. Claiming
// a file this process holds already gives the same lock again.
Claim claim(const std::string& file);

} // namespace zendral_base::disk
