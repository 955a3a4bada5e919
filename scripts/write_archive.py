"""write_archive.py STAGE ARCHIVE EPOCH: writes STAGE/SHA256SUMS for every file under STAGE, then
ARCHIVE, a zip of all of them, the same bytes for the same files: entries in the order of their
paths (SHA256SUMS last), each with the time EPOCH (seconds, UTC; a zip cannot hold times before
1980), read-only-for-others attributes and the same compression."""
import hashlib
import os
import sys
import time
import zipfile

SUMS = "SHA256SUMS"


def files_under(stage):
    paths = []
    for folder, subfolders, names in os.walk(stage):
        subfolders.sort()
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), stage).replace(os.sep, "/")
            if path != SUMS:
                paths.append(path)
    return sorted(paths)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(65536), b""):
            digest.update(chunk)
    return digest.hexdigest()


def main():
    stage, archive, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    paths = files_under(stage)
    # The format sha256sum -c reads: the hash, two blanks, the path.
    with open(os.path.join(stage, SUMS), "w", newline="\n") as sums:
        for path in paths:
            sums.write("%s  %s\n" % (sha256_of(os.path.join(stage, path)), path))
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # 1980-01-01, the earliest zip time
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as out:
        for path in paths + [SUMS]:
            entry = zipfile.ZipInfo(path, date_time=stamp)
            entry.create_system = 3  # attributes below are Unix ones
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(stage, path), "rb") as f:
                out.writestr(entry, f.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
