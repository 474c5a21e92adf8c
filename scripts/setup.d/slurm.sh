# Sourced by scripts/setup.sh: a one-node Slurm cluster for the tests of the
# bootstrap's job-array scripts (scripts/test.d/slurm.sh skips without it).
install_optional slurm-wlm munge
