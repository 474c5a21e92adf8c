\name{kestal_path}
\alias{kestal_path}
\alias{set_kestal_path}
\alias{kestal_version}
\title{Find the kestal program}
\description{
The package runs the \command{kestal} program. \code{kestal_path()} gives the
program used: the one set with \code{set_kestal_path()}, else the environment
variable \env{KESTAL_BIN}, else \command{kestal} on the \env{PATH}. When none
is found it stops with an error that says how to build the program and point
to it. \code{kestal_version()} is the program's \code{--version} line.
}
\usage{
kestal_path()
set_kestal_path(path = NULL)
kestal_version()
}
\arguments{
\item{path}{the path of the program (\file{build/kestal} of its source
tree); \code{NULL} forgets a path set before.}
}
\value{
\code{kestal_path()}: the program's path. \code{set_kestal_path()}: the path,
invisibly. \code{kestal_version()}: a string such as \code{"kestal 0.1
(commit 19d4b5f)"}.
}
\examples{
\dontrun{
set_kestal_path("~/kestal/build/kestal")
kestal_version()
}
}
