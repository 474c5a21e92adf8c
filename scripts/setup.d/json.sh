# The run's record (run.json) and `kestal summary` read and write JSON with
# nlohmann-json (header only); the build needs it.
install_missing nlohmann-json3-dev
