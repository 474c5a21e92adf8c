# The R package (r/) and the Python module (python/): their Debian packages.
# Sourced by scripts/setup.sh, which defines install_optional.
install_optional r-base-core r-base-dev r-cran-testthat r-cran-pscl r-cran-processx r-cran-jsonlite
install_optional python3-pandas python3-numpy python3-pytest python3-setuptools python3-wheel \
  python3-pip python3-venv
