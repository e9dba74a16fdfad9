# What data/ holds only for the build: folders of SQL the shipped databases are
# built from, and the sources of the pictures. Neither is shipped nor seeded.
set(GASECU_BUILD_INPUT_FOLDERS diagdb sensordb eobd)
set(GASECU_BUILD_INPUT_PATTERNS "*.sql" "*.py")
