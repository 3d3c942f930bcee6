"""A benchmark tree is built once per settings: a stamp in its folder names the settings it was
built with, so a later run with the same settings keeps it."""
import os
import sys


def build_once(root, stamp_text, build):
    """Calls build() unless `root` holds a tree stamped with `stamp_text`, then stamps it; answers
    what build() answered, None when the tree was kept. A folder that holds anything else is
    refused, so a mistyped folder is never filled."""
    stamp = os.path.join(root, ".tree-stamp")
    if os.path.exists(stamp) and open(stamp).read() == stamp_text:
        return None
    if os.path.exists(root) and os.listdir(root):
        sys.exit(f"{root} holds something else; give an empty or new folder")
    os.makedirs(root, exist_ok=True)
    built = build()
    with open(stamp, "w") as out:
        out.write(stamp_text)
    return built
