// Does nothing and exits at once with status zero.
int main(){}
