# Sieve of Eratosthenes over a list of a million booleans: the primes below
# one million are counted.
def main():
    n = 1000000
    composite = [False] * n
    count = 0
    i = 2
    while i < n:
        if not composite[i]:
            count = count + 1
            j = i * i
            while j < n:
                composite[j] = True
                j = j + i
        i = i + 1
    print(count)


main()
