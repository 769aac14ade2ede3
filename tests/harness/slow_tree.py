"""A folder tree without end, slow to read: FUSE, served in the foreground over what
the mount point holds.

Every folder holds two folders, and each reading of a folder takes 20 ms and is noted
in the log, one path a line: a search of it never ends, and the log shows it going on.
Needs Debian's fusepy (python3-fusepy), hence Debian's Python.

    /usr/bin/python3 slow_tree.py MOUNTPOINT LOG
"""

import errno
import stat
import sys
import time

import fusepy

READ_TIME = 0.02
NAMES = ("a", "b")


class SlowTree(fusepy.Operations):
    def __init__(self, log):
        self.log = log

    def getattr(self, path, fh=None):
        if path != "/" and path.rsplit("/", 1)[1] not in NAMES:
            raise fusepy.FuseOSError(errno.ENOENT)
        return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2 + len(NAMES)}

    def readdir(self, path, fh):
        time.sleep(READ_TIME)
        self.log.write(path + "\n")
        self.log.flush()
        return [".", "..", *NAMES]


def main():
    mountpoint, log = sys.argv[1:3]
    with open(log, "a") as f:
        fusepy.FUSE(SlowTree(f), mountpoint, foreground=True, nothreads=True, ro=True,
                    nonempty=True)


if __name__ == "__main__":
    main()
