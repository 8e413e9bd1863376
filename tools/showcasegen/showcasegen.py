#!/usr/bin/env python3
"""showcasegen: writes the model showcase scene (Scenes/ModelShowcase.json among the built-in resources)
from its hand-edited layout and the models, arena and effects the build put in the package folder, so
the scene always shows the fighters as tools/modelgen makes them now.

In the layout, a node {"$package": "Models/Role101.json", "name": "self_101", ...} stands for the node in
that package file, with the members written beside "$package" in place of its own (a name, a transform;
"components": [] keeps a fighter still, without its Animator). Everything else is copied as written.
Run by the build (cmake/Content.cmake).

usage: showcasegen.py LAYOUT PACKAGE_DIR OUT
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "templatefmt"))
import templatefmt  # noqa: E402  (the one template form, so the output reads like the hand-edited scenes)


def expand(node, package):
    if isinstance(node, list):
        return [expand(item, package) for item in node]
    if not isinstance(node, dict):
        return node
    if "$package" in node:
        path = os.path.join(package, node["$package"])
        with open(path, encoding="utf-8") as f:
            part = json.load(f)
        for key, value in node.items():
            if key != "$package":
                part[key] = value
        node = part
    return {key: expand(value, package) for key, value in node.items()}


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    layout, package, out = argv
    try:
        with open(layout, encoding="utf-8") as f:
            scene = expand(json.load(f), package)
    except (OSError, ValueError) as e:
        print("showcasegen: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    text = templatefmt.render(scene, "", 0) + "\n"
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
