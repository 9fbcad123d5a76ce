// Keeps the library target non-empty until its units land.
