"""Build backend of the kestal module: setuptools' build_meta.

pip builds a package in an isolated environment and installs the build
requirements into it from the network; without a network that fails. The
module asks for nothing (``requires = []``) and takes setuptools (and wheel)
from the interpreter's own site-packages, which pip hides in that
environment: on Debian, ``python3-setuptools``.
"""

import site
import sys

try:
    from setuptools import build_meta as _meta
except ImportError:
    sys.path.extend(p for p in site.getsitepackages([sys.base_prefix]) if p not in sys.path)
    try:
        from setuptools import build_meta as _meta
    except ImportError as e:
        raise ImportError(
            "building kestal needs setuptools on the system (Debian: python3-setuptools)"
        ) from e

build_wheel = _meta.build_wheel
build_sdist = _meta.build_sdist
prepare_metadata_for_build_wheel = _meta.prepare_metadata_for_build_wheel


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


if hasattr(_meta, "build_editable"):  # pip install -e
    build_editable = _meta.build_editable
    prepare_metadata_for_build_editable = _meta.prepare_metadata_for_build_editable

    def get_requires_for_build_editable(config_settings=None):
        return []
