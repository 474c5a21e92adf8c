# The program (KESTAL_BIN or the PATH); tests that run it skip without it.
skip_without_kestal <- function() {
  ok <- tryCatch(nzchar(kestal_path()), error = function(e) FALSE)
  if (!ok) skip("the kestal program (set KESTAL_BIN to build/kestal)")
}

skip_without_bootstrap <- function() {
  skip_without_kestal()
  if (!kestal:::has_command("bootstrap")) {
    skip("bootstrap (the program has no bootstrap command)")
  }
}

# kestal_fit()'s defaults (converge = TRUE, accelerate = TRUE) need a
# program whose contract lists --accelerate for `kestal run` (and takes
# --converge without a value).
skip_without_converge <- function() {
  skip_without_kestal()
  if (!kestal:::has_option("run", "--accelerate")) {
    skip(paste("converge and accelerate (kestal --version --json does not list --accelerate for",
               "run: the program has no value-less --converge nor --accelerate yet)"))
  }
}

# The example tables shipped with the program's source (examples/csv).
example_tables <- function() {
  dir <- Sys.getenv("KESTAL_EXAMPLES", "")
  if (!nzchar(dir)) dir <- file.path("..", "..", "..", "examples", "csv")
  if (!file.exists(file.path(dir, "members.csv"))) {
    skip("the example tables (set KESTAL_EXAMPLES to examples/csv of the source tree)")
  }
  normalizePath(dir)
}

# The fenced R block after the marker comment `<!-- test: NAME -->` of the
# repository's README.md.
readme_snippet <- function(name) {
  file <- Sys.getenv("KESTAL_README", "")
  if (!nzchar(file)) file <- file.path("..", "..", "..", "README.md")
  if (!file.exists(file)) skip("README.md (set KESTAL_README to the repository's README.md)")
  lines <- readLines(file, encoding = "UTF-8")
  at <- grep(paste0("<!-- test: ", name, " -->"), lines, fixed = TRUE)
  if (length(at) != 1L) stop("README.md has no single marker for snippet ", name)
  open <- at + which(grepl("^```", lines[-seq_len(at)]))[1:2]
  lines[(open[1] + 1L):(open[2] - 1L)]
}
